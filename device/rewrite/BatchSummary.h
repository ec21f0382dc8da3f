#pragma once
#include "device/rewrite/BatchRewrite.h"

#include <cstddef>
#include <string>

// A batch summed up for the status bar and the head of its report: how many
// of the selected devices were rewritten, failed or not run.
struct BatchSummary {
    std::size_t Selected = 0;
    std::size_t Rewritten = 0;
    std::size_t Failed = 0;
    std::size_t NotRun = 0;
    bool Cancelled = false;

    static BatchSummary Of(const BatchReport& report);
    // "Перепрошито успешно: K из M"; after a cancel "Отменено: перепрошито
    // K из M"; with a failure "ОШИБКА перепрошивки: F из M", followed by
    // ", отменено" after a cancel (UTF-8).  M counts every device selected.
    std::string Text() const;
};
