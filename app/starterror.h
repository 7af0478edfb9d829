#pragma once
// Start-up's error state: the number of the last failure, 0 for none. Each step runs on its
// own, so a failing one is noted here and start-up goes on with the next.
#include <exception>
#include <functional>

long StartUpError();
// 0 clears it.
void SetStartUpError(long number);
// The number a failure stands for: out of memory 7, an index out of range 9, an overflow 6,
// anything else an invalid procedure call (5).
long ErrorNumberOf(std::exception_ptr failure);
// Runs one step; a failure becomes the error number in force.
void RunStartUpStep(const std::function<void()>& step);
// Runs steps whose failures are forgotten afterwards: the number in force before comes back.
void ForgetErrorsOf(const std::function<void()>& steps);
// Start-up's last word: nothing for 0 and 438 (an object without that property or method:
// expected while optional windows are missing); any other number above 0 is shown with its
// description.
void ReportStartUpError();
