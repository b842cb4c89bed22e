#include "ui/connections/repeated_texts.h"

namespace ardo::connections {

QString RepeatedTexts::text(std::string_view utf8) {
    const QByteArray key = QByteArray::fromRawData(utf8.data(), qsizetype(utf8.size()));
    if (const auto found = m_texts.constFind(key); found != m_texts.cend())
        return *found;
    if (m_texts.size() >= kMostKept)
        m_texts.clear();
    QString made = QString::fromUtf8(key);
    // The key is copied: the bytes belong to the answer being read.
    m_texts.insert(QByteArray(key.constData(), key.size()), made);
    return made;
}

} // namespace ardo::connections
