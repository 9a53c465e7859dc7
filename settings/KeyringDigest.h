// The password digest that the desktop keyring holds, read beside the windows: start-up starts
// the read on the keyring's thread (KeyringCalls.h) and goes on at once; the feed request takes
// it, waiting for a read still under way up to the read's bound, and asks again when the last
// read gave none (the keyring was locked and the prompt dismissed, it did not answer, nothing was
// stored yet). A read is one bounded call: given up at its bound, whether anyone waits for it or
// not, with a note. Safe to use from any thread but the keyring's own.
#pragma once

#include "Settings.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class KeyringDigest {
public:
    // Returns the digest; throws ECommandError, whose message is the note to give, when there is
    // none. Runs on the keyring's thread.
    using Reader = std::function<QString()>;
    // Given the note of a read that gave no digest; called on the thread that finds it so.
    using Notice = std::function<void(const QString& note)>;

    KeyringDigest(Reader reader, std::chrono::milliseconds bound, Notice notice);
    ~KeyringDigest();
    KeyringDigest(const KeyringDigest&) = delete;
    KeyringDigest& operator=(const KeyringDigest&) = delete;

    // Starts a read unless the digest is held or a read is under way; returns at once.
    void startReading();
    // The digest, or an empty text when the keyring gives none within the bound.
    QString take();
    // The digest if it is held now, without waiting or asking; empty otherwise.
    QString peek() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The digest the feed request sends: the one the settings hold, else the keyring's.
QString feedDigest(const Settings& settings);
