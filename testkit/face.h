// One face of the screen, for the suites written once for both: the driver
// a person's actions go through, the recording server behind the
// connection, and the little that differs between faces. The headless face
// (headless_face.h) drives the control models, natively and in the Windows
// build; the Win32 face (peers/win32/tests/win32_face.h) the real plug-in's
// window under Wine.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "framework/convert.h"
#include "framework/variant.h"
#include "testkit/recording_server.h"
#include "tools/demohost/screen_driver.h"

namespace fw {
inline void PrintTo(const Variant& v, std::ostream* os) {
  static const char* const kKinds[] = {"Empty", "Integer", "Double", "Date", "String", "Array"};
  *os << kKinds[static_cast<int>(v.Type())] << "(";
  if (v.IsArray()) {
    for (const auto& e : v.Array()) {
      PrintTo(e, os);
      *os << " ";
    }
  } else if (auto* d = v.Get<double>()) {
    *os << *d;
  } else if (auto* d = v.Get<AutomationDate>()) {
    *os << d->value;
  } else {
    *os << ToUtf8(v.AsText());
  }
  *os << ")";
}
}  // namespace fw

namespace demohost {
inline void PrintTo(BoxKind k, std::ostream* os) {
  static const char* const kKinds[] = {"None", "Information", "Failure", "Error"};
  *os << kKinds[static_cast<int>(k)];
}
inline void PrintTo(const Day& d, std::ostream* os) { *os << d.year << "-" << d.month << "-" << d.day; }
}  // namespace demohost

namespace testkit {

using demohost::Box;
using demohost::BoxKind;
using demohost::Day;
using demohost::ScreenDriver;

class Face {
 public:
  virtual ~Face() = default;
  virtual ScreenDriver& Screen() = 0;
  // The recording server behind every connection the plug-in makes.
  virtual RecordingServer& Server() = 0;
  // The plug-in stopped and started again, as the host does it: a new
  // screen and a new connection. The server keeps its script; its record
  // starts empty.
  virtual void Restart() = 0;
  // Whether a connection's activation reaches the server from now on.
  virtual void SetReachable(bool reachable) = 0;
  // Screen().Background of a field the user can fill (white), of one switched
  // off, and of one the screen left in the default window colour.
  struct Palette {
    std::uint32_t white, off, window;
  };
  virtual Palette Colours() const = 0;
  // Keeps a picture of the screen as it shows now, where the face has one.
  virtual void Picture(const char* name) {}
};

struct FaceMaker {
  const char* name;
  std::unique_ptr<Face> (*make)();
};
inline void PrintTo(const FaceMaker& f, std::ostream* os) { *os << f.name; }

// The time stamp a line or a message begins with, as the suites write it.
inline const fw::String T = u"{T}";

// Lines and texts the screen wrote between two readings of the clock, each
// stamp it wrote meanwhile shown as T: the clock may tick between lines.
class Stamps {
 public:
  Stamps(fw::DateTime from, fw::DateTime to);
  fw::String Marked(const fw::String& text) const;
  std::vector<fw::String> Marked(const std::vector<fw::String>& lines) const;

 private:
  std::vector<fw::String> stamps_;  // longest first
};

// A press of Accept as the suites read it: the box it showed and the lines
// it added to the run log, stamps marked. The run log's earlier lines must
// stay as they were.
struct Pressed {
  Box box;
  std::vector<fw::String> added;
};
Pressed PressAccept(Face& face);

// A day as the person types it: the short date format of the screen's
// locale, which both faces share with the test.
fw::String TypedDate(int year, int month, int day);

// A press that one check must stop: how the fields are filled, then
// spoilt; what the check says; where in the run it stands; where the focus
// is after its message.
struct FailingPress {
  const char* name;  // the row's name, in its test's name: cNN_ and what it does, NN the check's number
  void (*fill)(ScreenDriver&);
  std::function<void(ScreenDriver&)> damage;
  std::function<fw::String()> message;
  const char16_t* banner = nullptr;  // the header the check follows; none: it runs first
  const char16_t* focus = u"BitBtnAcepta";
};
// The rows (checks_suite.cpp).
const std::vector<FailingPress>& CheckTable();
inline void PrintTo(const FailingPress& f, std::ostream* os) { *os << f.name; }

inline const FaceMaker& MakerOf(const FaceMaker& m) { return m; }
template <class Row>
const FaceMaker& MakerOf(const std::tuple<FaceMaker, Row>& p) {
  return std::get<0>(p);
}

// The suites, written once (the *_suite.cpp files), each face instantiating
// them with VZ_ON_FACE.
template <class Param>
class OnAFace : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    face_ = MakerOf(this->GetParam()).make();
    ASSERT_TRUE(face_) << "the face did not start";
  }
  void TearDown() override { face_.reset(); }
  Face& face() { return *face_; }
  ScreenDriver& screen() { return face_->Screen(); }
  RecordingServer& server() { return face_->Server(); }

 private:
  std::unique_ptr<Face> face_;
};
using OnBothFaces = OnAFace<FaceMaker>;

class Accept : public OnBothFaces {};
class Screen : public OnBothFaces {};
// One test a row of the check table.
class CheckRows : public OnAFace<std::tuple<FaceMaker, FailingPress>> {
 protected:
  const FailingPress& row() const { return std::get<1>(GetParam()); }
};

inline std::string CheckRowName(const ::testing::TestParamInfo<std::tuple<FaceMaker, FailingPress>>& info) {
  return std::get<1>(info.param).name;
}

#define VZ_ON_FACE(Name, maker)                                                                           \
  INSTANTIATE_TEST_SUITE_P(Name, Accept, ::testing::Values(maker));                                       \
  INSTANTIATE_TEST_SUITE_P(Name, Screen, ::testing::Values(maker));                                       \
  INSTANTIATE_TEST_SUITE_P(Name, CheckRows, ::testing::Combine(::testing::Values(maker), ::testing::ValuesIn(CheckTable())), \
                           CheckRowName)

}  // namespace testkit
