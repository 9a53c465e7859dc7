// What the set-up tool checks and writes, without widgets: the edits a user made, the problems
// start-up would find in them, and the settings file's lines that change.
#pragma once

#include "SettingsFile.h"
#include "SettingsSources.h"

#include <QList>
#include <QString>

struct AccountEdits {
    QString serviceAddress;
    QString login;
    QString digestPageAddress;
    QString password; // both empty: keep the stored password
    QString passwordAgain;
};

// One problem per field, in a user's words; empty where the field is fine. A value an environment
// variable overrides is not the tool's to change, so it is not checked here.
struct AccountProblems {
    QString serviceAddress;
    QString login;
    QString digestPageAddress;
    QString password;
    bool any() const {
        return !serviceAddress.isEmpty() || !login.isEmpty() || !digestPageAddress.isEmpty() ||
               !password.isEmpty();
    }
};

// The checks of start-up (settingProblem) plus what the tool itself needs: a login to store the
// password under, and the same password twice.
AccountProblems checkAccountEdits(const AccountEdits& edits,
                                  const settings::SettingsReading& current);

// The login the password is stored under: the variable's when KVILON_LOGIN is set, else the
// edited one.
QString loginForPassword(const AccountEdits& edits, const settings::SettingsReading& current);

// The settings file's lines to write: each setting the environment does not override whose value
// differs from what the agent reads now. The digest never goes into the file.
QList<settings::SettingsEdit> settingsFileEdits(const AccountEdits& edits,
                                                const settings::SettingsReading& current);

// How the tool names where a setting comes from, for the line under its field.
QString sourceText(const settings::CheckedSetting& setting);
