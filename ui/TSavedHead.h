#pragma once
#include <QString>

// The head of every file the program saves (a journal, a batch's report),
// so that a saved file tells its story: the program and its version, what
// the file is and when it was saved, and the backend where one is named.
// One line each, the last followed by its line end.
class TSavedHead {
public:
    // `saved`: what the file is, with %1 for when it was saved
    // ("Журнал автоматической перепрошивки, сохранён %1").
    static QString Text(const char* saved, const QString& backend);
    // Now, as a file's proposed name tells it: "2027-01-03 13-29", so that
    // a second file of the day is not the first one's name, with no
    // character Windows forbids there.
    static QString FileTime();
};
