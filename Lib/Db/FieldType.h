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

// The types whose values are numbers (written as number literals, compared as numbers).
constexpr bool IsNumericFieldType(TFieldType type) {
    switch (type) {
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::Float:
    case TFieldType::Currency:
    case TFieldType::BCD:
    case TFieldType::AutoInc:
    case TFieldType::LargeInt:
        return true;
    default:
        return false;
    }
}
