// An environment variable set for the life of the object. The previous value comes
// back however the scope ends, also when an assertion returns early, so one test
// cannot leave its setting (or a removed offline default) to the next.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace ardo::test {

class ScopedEnv {
public:
    // A null value (as qgetenv gives for a missing variable) unsets it.
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
        , m_previous(qgetenv(name)) {
        apply(value);
    }
    ~ScopedEnv() { apply(m_previous); }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    void apply(const QByteArray &value) const {
        if (value.isNull())
            qunsetenv(m_name.constData());
        else
            qputenv(m_name.constData(), value);
    }

    QByteArray m_name;
    QByteArray m_previous;
};

} // namespace ardo::test
