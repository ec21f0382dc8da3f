#pragma once
#include <string>

// How the device core tells the user about a failed step without knowing
// about windows.  Texts are UTF-8.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void ShowMessage(const std::string& text) = 0;
};
