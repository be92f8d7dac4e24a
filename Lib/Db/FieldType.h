#pragma once

// The types of a dataset's fields (the dialects' literals follow them).
enum class TFieldType {
    Unknown,
    String,
    Smallint,
    Integer,
    Word,
    Boolean,
    Float,
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    Bytes,
    VarBytes,
    AutoInc,
    Blob,
    Memo,
    FixedChar,
    WideString,
    LargeInt,
    Guid,
    Variant,
};
