#pragma once

// Splits a command line in place into words, the way the game's launcher passes them: whitespace
// separates words; a word that starts with a double quote runs to the next quote not preceded by a
// backslash; inside a stored word every backslash-quote pair becomes a quote. With argv null only the
// count is returned and nothing is written; otherwise the words' ends are overwritten with NULs, argv
// receives the words and argv[count] becomes null (argv needs count + 1 places).
int SplitCommandLine(char* text, char** argv);
