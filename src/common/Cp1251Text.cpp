#include "common/Cp1251Text.h"

#include <ostream>

namespace cp1251 {

void Text::Wipe() noexcept {
    // Through a volatile pointer, so the stores are not dropped as dead.
    volatile char* p = m_bytes.data();
    for (std::size_t i = 0; i < m_bytes.size(); ++i)
        p[i] = 0;
    m_bytes.clear();
}

std::ostream& operator<<(std::ostream& out, const Text& text) {
    return out << text.bytes();
}

}  // namespace cp1251
