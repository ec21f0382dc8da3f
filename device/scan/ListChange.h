#pragma once

// Why the list was read again: a command (F5, a rewrite's end) may pick the
// first row, a change on the bus never picks a row the user did not choose.
enum class ListChange { Command, Bus };
