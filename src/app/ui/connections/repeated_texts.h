// Texts that thousands of connections repeat (the node, the chain, the rule, the
// network) made once and shared by every row that shows them: 5,000 rows through 40
// nodes hold 40 node texts, not 5,000.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <string_view>

namespace ardo::connections {

class RepeatedTexts {
public:
    // The shared text for these UTF-8 bytes.
    QString text(std::string_view utf8);
    void clear() { m_texts.clear(); }

private:
    // Past this many, the pool starts again: rows keep the texts they hold, and a
    // core that names endless distinct rules or chains cannot grow it without bound.
    static constexpr qsizetype kMostKept = 4096;
    QHash<QByteArray, QString> m_texts;
};

} // namespace ardo::connections
