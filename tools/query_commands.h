#pragma once
// primetable nth, next and list: each takes the arguments after its name and returns the
// exit status.

int NthCommand(int argc, char** argv);
int NextCommand(int argc, char** argv);
int ListCommand(int argc, char** argv);
