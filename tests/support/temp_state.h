// Points the program's state (preferences, credential fallback, group directory) at
// a fresh temporary directory for the life of the object.
#pragma once

#include "platform/app_paths.h"
#include "platform/preference_store.h"

#include <QTemporaryDir>

namespace ardo::test {

class TempState {
public:
    TempState() {
        paths::setStateRoot(m_dir.path());
        PreferenceStore::reset();
    }
    ~TempState() {
        PreferenceStore::reset();
        paths::setStateRoot({});
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace ardo::test
