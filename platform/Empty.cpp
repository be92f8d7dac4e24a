// Lets a library of this project exist before its first source file.
