#pragma once
// The program's one random source. Tests script the fractions it returns.
#include <vector>

// A fraction from 0 up to (not including) 1.
double Rnd();
// Seeds the generator from the clock.
void Randomize();

// Tests: the next calls of Rnd return these values in order, then the generator resumes.
void ScriptRandom(std::vector<double> values);
void ClearRandomScript();
