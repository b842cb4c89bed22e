// A fixed-capacity ring of log lines: appending at the back drops from the front once
// full, so a log's memory is bounded however many lines pass.
#pragma once

#include "ui/logs/log_line.h"

#include <cstddef>
#include <vector>

namespace ardo {

class LogRing {
public:
    explicit LogRing(std::size_t capacity)
        : m_capacity(capacity) {}

    std::size_t capacity() const { return m_capacity; }
    std::size_t size() const { return m_size; }
    // The i-th line from the oldest kept.
    LogLine &at(std::size_t i) { return m_lines[(m_head + i) % m_capacity]; }
    const LogLine &at(std::size_t i) const { return m_lines[(m_head + i) % m_capacity]; }
    // How many lines from the front the next n appends would drop.
    std::size_t overflow(std::size_t n) const {
        return m_size + n > m_capacity ? m_size + n - m_capacity : 0;
    }

    void dropFront(std::size_t n) {
        n = n < m_size ? n : m_size;
        for (std::size_t i = 0; i < n; ++i)
            at(i) = LogLine{}; // the text's memory goes now, not when the slot is reused
        m_head = m_size == n ? 0 : (m_head + n) % m_capacity;
        m_size -= n;
    }
    void pushBack(LogLine line) {
        if (m_capacity == 0)
            return;
        if (m_size == m_capacity)
            dropFront(1);
        if (m_lines.size() < m_capacity)
            m_lines.resize(m_capacity); // the slots once, at the first line
        m_lines[(m_head + m_size) % m_capacity] = std::move(line);
        ++m_size;
    }
    void clear() {
        m_lines.clear();
        m_lines.shrink_to_fit();
        m_head = m_size = 0;
    }

private:
    std::vector<LogLine> m_lines;
    std::size_t m_capacity;
    std::size_t m_head = 0;
    std::size_t m_size = 0;
};

} // namespace ardo
