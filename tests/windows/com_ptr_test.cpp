// The COM owners' counting: a ComPtr's references are taken once and given back once, a
// subscription is removed once, and the apartment outlives what its owner declares after it.
#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>
#include <unknwn.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {
namespace {

// A second interface for the queries; the object below has it, and has no IStream.
struct Probe : IUnknown {};
constexpr IID IID_Probe = {
    0x3f1c9a52, 0x7d4e, 0x4b21, {0x9a, 0x0e, 0x5c, 0x61, 0x2d, 0x88, 0x41, 0xb7}};

// An object that only counts its references; nothing deletes it through Release.
struct Counted : Probe {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_Probe)) {
      *out = static_cast<Probe*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  ULONG references = 1;  // the lender's
};

// Each row works with two lent objects and answers their counts while its pointers live; once
// they are gone, both objects must be back to the lender's reference alone.
struct CountCase {
  const char* name;
  std::function<std::pair<ULONG, ULONG>(Counted& a, Counted& b)> act;
  std::pair<ULONG, ULONG> held;
};

TEST(ComPtr, TakesEachReferenceOnceAndGivesItBackOnce) {
  const CountCase cases[] = {
      {"retain takes a reference of its own",
       [](Counted& a, Counted& b) {
         auto p = ComPtr<IUnknown>::retain(&a);
         EXPECT_EQ(p.get(), &a);
         EXPECT_FALSE(ComPtr<IUnknown>::retain(nullptr));
         return std::pair{a.references, b.references};
       },
       {2, 1}},
      {"a move counts nothing",
       [](Counted& a, Counted& b) {
         auto p = ComPtr<IUnknown>::retain(&a);
         ComPtr<IUnknown> q = std::move(p);
         EXPECT_FALSE(p);
         EXPECT_EQ(q.get(), &a);
         return std::pair{a.references, b.references};
       },
       {2, 1}},
      {"a copy is a reference of its own",
       [](Counted& a, Counted& b) {
         auto p = ComPtr<IUnknown>::retain(&a);
         ComPtr<IUnknown> q = p;
         EXPECT_EQ(q.get(), &a);
         return std::pair{a.references, b.references};
       },
       {3, 1}},
      {"copying over a pointer gives its old reference back",
       [](Counted& a, Counted& b) {
         auto p = ComPtr<IUnknown>::retain(&a);
         auto q = ComPtr<IUnknown>::retain(&b);
         q = p;
         return std::pair{a.references, b.references};
       },
       {3, 1}},
      {"copying a pointer onto itself keeps its reference",
       [](Counted& a, Counted& b) {
         auto p = ComPtr<IUnknown>::retain(&a);
         const auto& same = p;
         p = same;
         EXPECT_EQ(p.get(), &a);
         return std::pair{a.references, b.references};
       },
       {2, 1}},
      {"a query for an interface the object has",
       [](Counted& a, Counted& b) {
         auto p = ComPtr<IUnknown>::retain(&a);
         auto q = ComPtr<Probe>::retain(&b);  // held before: the query gives it back
         EXPECT_EQ(p.query(IID_Probe, q), S_OK);
         EXPECT_EQ(q.get(), static_cast<Probe*>(&a));
         return std::pair{a.references, b.references};
       },
       {3, 1}},
      {"a query for an interface the object lacks",
       [](Counted& a, Counted& b) {
         auto p = ComPtr<IUnknown>::retain(&a);
         ComPtr<IStream> q;
         EXPECT_EQ(p.query(IID_IStream, q), E_NOINTERFACE);
         EXPECT_FALSE(q);
         return std::pair{a.references, b.references};
       },
       {2, 1}},
      {"an empty pointer asks nothing",
       [](Counted& a, Counted& b) {
         ComPtr<IUnknown> p;
         ComPtr<Probe> q;
         EXPECT_EQ(p.query(IID_Probe, q), E_POINTER);
         EXPECT_FALSE(p.as<Probe>(IID_Probe));
         return std::pair{a.references, b.references};
       },
       {1, 1}},
      {"as answers the interface",
       [](Counted& a, Counted& b) {
         auto p = ComPtr<IUnknown>::retain(&a);
         auto q = p.as<Probe>(IID_Probe);
         EXPECT_EQ(q.get(), static_cast<Probe*>(&a));
         return std::pair{a.references, b.references};
       },
       {3, 1}},
      {"as answers empty for a missing interface",
       [](Counted& a, Counted& b) {
         auto p = ComPtr<IUnknown>::retain(&a);
         EXPECT_FALSE(p.as<IStream>(IID_IStream));
         return std::pair{a.references, b.references};
       },
       {2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Counted a, b;
    EXPECT_EQ(c.act(a, b), c.held);
    EXPECT_EQ(a.references, 1u);
    EXPECT_EQ(b.references, 1u);
  }
}

// An event source: records which registrations were removed, in order.
struct Source : Counted {
  HRESULT STDMETHODCALLTYPE remove_Changed(EventRegistrationToken token) {
    removed.push_back(token.value);
    return S_OK;
  }
  std::vector<INT64> removed;
};

EventSubscription subscription(Source& source, INT64 token) {
  return EventSubscription::hold<&Source::remove_Changed>(&source, EventRegistrationToken{token});
}

struct SubscriptionCase {
  const char* name;
  std::function<void(Source&)> act;
  std::vector<INT64> removed;
};

TEST(EventSubscription, RemovesItsRegistrationOnceWhenItGoes) {
  const SubscriptionCase cases[] = {
      {"removed on destruction, holding its source meanwhile",
       [](Source& source) {
         auto held = subscription(source, 7);
         EXPECT_EQ(source.references, 2u);
         EXPECT_TRUE(source.removed.empty());
       },
       {7}},
      {"not removed by a move",
       [](Source& source) {
         auto held = subscription(source, 7);
         EventSubscription moved = std::move(held);
         EXPECT_FALSE(held);
         EXPECT_TRUE(moved);
         EXPECT_TRUE(source.removed.empty());
       },
       {7}},
      {"moving over one removes the one overwritten",
       [](Source& source) {
         auto first = subscription(source, 7);
         auto second = subscription(source, 8);
         second = std::move(first);
         EXPECT_EQ(source.removed, std::vector<INT64>{8});
       },
       {8, 7}},
      {"reset removes it at once, and never again",
       [](Source& source) {
         auto held = subscription(source, 7);
         held.reset();
         EXPECT_EQ(source.removed, std::vector<INT64>{7});
         EXPECT_EQ(source.references, 1u);
         held.reset();
       },
       {7}},
      {"a growing list moves them without removing any",
       [](Source& source) {
         std::vector<EventSubscription> list;
         for (INT64 token = 1; token <= 5; ++token) list.push_back(subscription(source, token));
         EXPECT_TRUE(source.removed.empty());
         list.clear();
       },
       {1, 2, 3, 4, 5}},
      {"an empty one removes nothing", [](Source&) { EventSubscription none; }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Source source;
    c.act(source);
    EXPECT_EQ(source.removed, c.removed);
    EXPECT_EQ(source.references, 1u);
  }
}

// The calling thread's apartment as the tests tell them apart: a thread that only lives in the
// process's implicit MTA has none of its own.
std::string apartment() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  if (FAILED(CoGetApartmentType(&type, &qualifier))) return "none";
  if (type == APTTYPE_MTA) return qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA ? "none" : "mta";
  return type == APTTYPE_STA || type == APTTYPE_MAINSTA ? "sta" : "other";
}

// Lent to nobody: the one reference is its holder's. Notes the thread's apartment when that
// reference goes.
struct LastRelease : Counted {
  LastRelease() { references = 0; }
  ULONG STDMETHODCALLTYPE Release() override {
    if (--references == 0) at_release = apartment();
    return references;
  }
  std::string at_release;
};

// The shape the shell uses: the apartment first, the COM objects after it.
struct Owner {
  ComApartment apartment{COINIT_APARTMENTTHREADED};
  ComPtr<IUnknown> object;
};

struct ApartmentCase {
  const char* name;
  DWORD before;  // the thread's own CoInitializeEx before the owner, or ~0 for none
  HRESULT status;
  const char* at_release;
  const char* after;
};

TEST(ComApartment, OutlivesTheObjectsDeclaredAfterItAndBalancesOnlyWhatItCounted) {
  constexpr DWORD none = ~DWORD{0};
  const ApartmentCase cases[] = {
      {"a thread without COM", none, S_OK, "sta", "none"},
      {"a thread already in an STA", COINIT_APARTMENTTHREADED, S_FALSE, "sta", "sta"},
      {"a thread in the MTA", COINIT_MULTITHREADED, RPC_E_CHANGED_MODE, "mta", "mta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HRESULT status = E_UNEXPECTED;
    std::string at_release, after;
    // A thread of its own, so that the test program's own apartment plays no part.
    std::thread([&] {
      const HRESULT before = c.before == none ? E_FAIL : CoInitializeEx(nullptr, c.before);
      LastRelease object;
      {
        Owner owner;
        status = owner.apartment.status();
        owner.object = ComPtr<IUnknown>::retain(&object);
      }
      at_release = object.at_release;
      after = apartment();
      if (SUCCEEDED(before)) CoUninitialize();
    }).join();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(at_release, c.at_release);
    EXPECT_EQ(after, c.after);
  }
}

}  // namespace
}  // namespace orvanta::windows_shell
