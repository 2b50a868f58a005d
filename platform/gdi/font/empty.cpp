// Keeps the font library non-empty before its sources exist.
