// The exit statuses that zarph and zarph-issue end with on their own account, as their manual
// pages list them for the scripts and people that call them. A run the magazine program ends
// itself ends with the program's status instead: 0, or the code of its runtime error.
#pragma once

// It could not do what was asked, and standard error says why.
constexpr int ExitFailure = 1;
// The command line was wrong (an unknown option or command, a bad value, a missing or
// unusable file it names): nothing was done, and standard error says what to change.
constexpr int ExitUsage = 2;
// The headless host's --max-time ran out before the program ended; the final dump and
// picture are written all the same.
constexpr int ExitTimeLimit = 124;
// A host's key script was used up and its last dumps written: how a scripted run that went
// as planned ends, whichever host ran it.
constexpr int ExitEndOfScript = 125;
// The terminal host was ended by signal N (a hang-up, Ctrl+C, a kill): 128 + N, as shells
// give the status of a program a signal ended.
constexpr int ExitSignalBase = 128;

// What each of those stands for where a host or tool gives it.
constexpr int ExitNoWindow = ExitFailure;       // the window host found no desktop to open a window on
constexpr int ExitFaults = ExitFailure;         // zarph-issue check found a fault, or a command failed
constexpr int ExitNoTerminal = ExitUsage;       // the terminal host was chosen without a usable terminal
// The trace file could not be opened, or a write to it failed part of the way: a record that
// cannot be trusted fails the run as a usage error would, and standard error says the status
// the run itself ended with.
constexpr int ExitTraceCutShort = ExitUsage;
