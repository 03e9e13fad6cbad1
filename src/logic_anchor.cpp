// Keeps the logic library non-empty while its folders fill up.
