#pragma once
#include <string>

// How the device core tells the user about a rewrite without knowing about
// windows.  Texts are UTF-8.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // A failed step: the rewrite ends with it.
    virtual void ShowMessage(const std::string& text) = 0;
    // A rewrite that holds its write but asks something of the user (to
    // plug the device in again); shown as any message by a sink that does
    // not tell the two apart.
    virtual void ShowNotice(const std::string& text) { ShowMessage(text); }
};
