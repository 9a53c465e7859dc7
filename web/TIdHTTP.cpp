// Placeholder until the client lands.
#include "TIdHTTP.h"

struct TIdHTTP::State {
    TIdHTTPLimits limits;
};

TIdHTTP::TIdHTTP() : state_(std::make_unique<State>()) {}
TIdHTTP::~TIdHTTP() = default;

std::string TIdHTTP::Get(const std::string&) { throw EIdException("not built yet"); }
std::string TIdHTTP::Post(const std::string&, const std::vector<std::string>&) {
    throw EIdException("not built yet");
}
TIdHTTPLimits& TIdHTTP::limits() { return state_->limits; }
