// Overwriting a secret's bytes before its memory is given back, so that a later dump of the
// process cannot find it there.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <string>

namespace core {

// Zeros through a volatile pointer, which the compiler may not leave out.
inline void wipeBytes(void* data, std::size_t size) {
    auto* bytes = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

inline void wipe(std::string& text) {
    wipeBytes(text.data(), text.size());
    text.clear();
}

// A text shared with other copies is only let go here: writing would give this copy its own
// memory and leave the shared one as it was.
inline void wipe(QByteArray& text) {
    if (text.isDetached())
        wipeBytes(text.data(), std::size_t(text.size()));
    text.clear();
}

inline void wipe(QString& text) {
    if (text.isDetached())
        wipeBytes(text.data(), std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}

// A fixed buffer the secret was read into, wiped whole.
template <std::size_t Size> void wipe(char (&buffer)[Size]) {
    wipeBytes(buffer, Size);
}

// Wipes the text (a std::string, QByteArray, QString or fixed char buffer) when the scope it
// guards ends, by a return or by a failure, whatever the text holds by then.
template <typename Text> class WipedOnExit {
public:
    explicit WipedOnExit(Text& text) : text_(text) {}
    ~WipedOnExit() { wipe(text_); }
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

private:
    Text& text_;
};

} // namespace core
