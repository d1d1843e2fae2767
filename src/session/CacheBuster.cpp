/*
 * Draws decimal numbers from an engine seeded once at construction.
 */
#include "session/CacheBuster.h"

CacheBuster::CacheBuster() : m_engine(std::random_device{}()) {}

std::string CacheBuster::Next() {
    return std::to_string(m_dist(m_engine));
}
