#pragma once
#include "device/texts/MessageSink.h"

#include <string>
#include <vector>

class RecordingSink : public MessageSink {
public:
    void ShowMessage(const std::string& text) override { Messages.push_back(text); }
    std::vector<std::string> Messages;
};
