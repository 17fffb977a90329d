#pragma once

// Parts of the word-boundary rewrite that tests reach directly.

namespace vorkel {

// Word characters for \b: letters, marks, decimal digits and connector punctuation, the
// characters the translated \w matches.
bool is_word_character(char32_t c);

}  // namespace vorkel
