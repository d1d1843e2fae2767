/*
 * Converts between Windows-1251 bytes and QString; the cp1251::Text overloads wrap the plain
 * string ones.
 */
#include "common/QtText.h"

#include "common/Cp1251.h"

QString ToQString(std::string_view cp1251Text) {
    QString out;
    out.reserve(qsizetype(cp1251Text.size()));
    // One byte gives exactly one UTF-16 unit, since the table holds 16-bit code points, so the
    // reserved size is exact.
    for (const char c : cp1251Text)
        out += QChar(char16_t(cp1251::ToUnicode(static_cast<unsigned char>(c))));
    return out;
}

std::string FromQString(const QString& text) {
    // Through UTF-8 so characters outside the basic plane are one '?' each.
    const QByteArray utf8 = text.toUtf8();
    return cp1251::FromUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

QString ToQString(const cp1251::Text& text) {
    return ToQString(std::string_view(text.bytes()));
}

cp1251::Text TextFromQString(const QString& text) {
    return cp1251::Text::FromBytes(FromQString(text));
}
