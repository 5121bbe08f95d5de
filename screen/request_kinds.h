// What a press of Accept does, once for each of the six request kinds: one
// row per kind holds its fields and their conversions, its checks in their
// order and where each stands, its run-log and box texts, its method (the
// contract's), what it reads back and which element names its voucher. The
// Accept driver (accept.cpp) runs any kind from its row and has no case of
// its own: a new check, field or response element is a change to a row.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "framework/containers.h"
#include "framework/fields.h"
#include "remote/voucher_service.h"

namespace screen {

class TFrmNmWsinc;

// A box of the form, by its component.
using Box = fw::EditBox* TFrmNmWsinc::*;

// Where a step stands in a press: before anything of the run is written, or
// after the header (the banner and the two lines that follow it).
enum class Stage { First, AfterHeader };

// A check on a box's text; a failed one raises fw::Exception with its
// message (or the conversion's own error) and nothing is sent.
struct CheckRow {
  int number;  // the number the checks are known by
  Stage stage;
  Box box;
  enum Test {
    NotEmpty,      // the raw text is not empty (blanks count)
    NotBlank,      // the trimmed text is not empty
    IsDate,        // the raw text converts to a date
    IsInteger,     // the raw text converts to a 32-bit integer
    NotBefore,     // the box's date is not before `other`'s (both converted, `other` first)
    TypeIsAnItem,  // the payroll combo's text is empty or one of its items
  } test;
  const char16_t* message;  // null: the conversion's own error
  Box other = nullptr;      // NotBefore: the earlier date
  bool focuses = false;     // the focus goes to the box before the message
};

// An element of the request after element 0, the operation's index.
struct FieldRow {
  enum From { Text, Integer, Date, DateTime, Double, PayrollLetter } from;
  Box box;               // the box read; PayrollLetter reads the payroll combo
  int check;             // the check this conversion is; 0: it cannot fail
  const char16_t* name;  // what the question before a resend calls it
};

// A piece of a run-log line or of a box's text.
struct Piece {
  enum Kind { Stamp, Literal, ResponseText, ErrorText } kind;
  const char16_t* text = nullptr;  // Literal
  std::size_t element = 0;         // ResponseText: which element of the response
};
using Pieces = std::vector<Piece>;

// What the run writes after its finished line for one result, and the text
// of its box.
struct Outcome {
  std::vector<Pieces> lines;
  Pieces box;
};

// The element that names the voucher a request may post or cancel: two
// requests of one kind with equal keys may touch the same voucher.
struct VoucherKey {
  std::size_t element;
  enum Compare { TrimmedText, Integer, Day } compare;
  const char16_t* what;  // "el documento", "la fecha de proceso", "el comprobante"
};

struct Description {
  remote::RequestKind kind;  // its method and layout, in the contract
  int service;               // the item of RdgServicio
  const char16_t* serviceName;
  const char16_t* scope;  // the service in the names of the record's files
  fw::RadioGroup* TFrmNmWsinc::*operation;
  // The form's method that runs the checks of the first stage, when they go
  // by a name of their own; otherwise the driver runs them.
  void (TFrmNmWsinc::*firstChecks)();
  std::vector<CheckRow> checks;  // in their order
  std::vector<FieldRow> fields;  // elements 1 and on, in order
  const char16_t* banner;
  const char16_t* calling;   // after the stamp, before the call
  const char16_t* finished;  // after the stamp, once the server answered
  std::vector<Pieces> always;  // after the finished line, whatever the result
  Outcome success, failure;
  VoucherKey key;
};

std::span<const Description> Descriptions();
const Description& DescriptionOf(remote::RequestKind kind);
// How many leading elements of the response the row's texts read.
std::size_t ResponseTextsOf(const Description& d);
// The element types of the kind's request, element 0 (the operation's
// index) first: the contract's layout of it.
std::vector<fw::VariantType> LayoutOf(remote::RequestKind kind);

}  // namespace screen
