// A JSON value that copies share until one of them is given a new value. A profile's
// parsed nodes can run to many thousands of objects; the store hands them to the
// writer thread this way instead of copying them on the window's thread.
#pragma once

#include "base/ojson.h"

#include <memory>

namespace ardo {

class SharedJson {
public:
    SharedJson(ojson value = ojson::array()) // NOLINT(google-explicit-constructor): reads as a value
        : m_value(std::make_shared<const ojson>(std::move(value))) {}
    SharedJson &operator=(ojson value) {
        m_value = std::make_shared<const ojson>(std::move(value));
        return *this;
    }

    const ojson &get() const { return *m_value; }
    operator const ojson &() const { return *m_value; } // NOLINT(google-explicit-constructor)
    const ojson *operator->() const { return m_value.get(); }
    // The value itself, for another thread to read while this one goes on.
    std::shared_ptr<const ojson> share() const { return m_value; }

    const ojson &operator[](std::size_t index) const { return (*m_value)[index]; }
    std::size_t size() const { return m_value->size(); }
    bool empty() const { return m_value->empty(); }
    auto begin() const { return m_value->cbegin(); }
    auto end() const { return m_value->cend(); }

    friend bool operator==(const SharedJson &a, const ojson &b) { return *a.m_value == b; }

private:
    std::shared_ptr<const ojson> m_value;
};

} // namespace ardo
