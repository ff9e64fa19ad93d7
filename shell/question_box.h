// The display-mode question, the one window-system dialog of the demo.
#pragma once

// Answers of ask_yes_no, as the Windows question box numbers them.
constexpr int ANSWER_FAILED = 0; // the box could not be shown
constexpr int ANSWER_YES = 6;
constexpr int ANSWER_NO = 7;

// Modal Yes/No box with no owner window. Return answers Yes, Escape answers No.
int ask_yes_no(const char* text, const char* caption);
