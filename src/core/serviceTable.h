// Service tables: how a lower layer calls into a higher one without knowing
// it. The lower layer declares a struct of function pointers and a table of
// harmless defaults; a higher layer registers its own functions at start-up
// (tests register theirs), and every call goes through the table in use.
//
// The struct names its members once, for the member-wise merge:
//
//   struct fooServices {
//     int (*count)(uint32_t id);
//     void (*notify)(const char* what);
//     static constexpr auto members() { return std::tuple{&fooServices::count, &fooServices::notify}; }
//   };
//   serviceTable<fooServices> g_foo{{defCount, defNotify}};
//
// set() copies the registered table member by member over the defaults (a
// null member keeps its default) into a table of its own and publishes it
// with one atomic store; merge() copies only the non-null members over the
// table in use, so that modules registering members of one table each keep
// one another's; get() may run on any thread at any time. A table
// once published is never freed, so a reference obtained from get() stays
// valid while another thread registers. Registering is meant for start-up
// and tests: each registration keeps one small table for good, and a
// service table itself lives as long as the program (a global or static).
#pragma once
#include <atomic>
#include <mutex>
#include <tuple>

template <class T>
class serviceTable {
 public:
  explicit constexpr serviceTable(const T& defaults) : defaults_(defaults), current_(&defaults_) {}
  serviceTable(const serviceTable&) = delete;
  serviceTable& operator=(const serviceTable&) = delete;

  const T& get() const { return *current_.load(std::memory_order_acquire); }
  const T& defaults() const { return defaults_; }

  // Registers a table: its non-null members replace the defaults. nullptr
  // restores all defaults.
  void set(const T* t) {
    if (!t) {
      current_.store(&defaults_, std::memory_order_release);
      return;
    }
    T next = defaults_;
    std::apply([&](auto... member) { ((next.*member = t->*member ? t->*member : defaults_.*member), ...); },
               T::members());
    std::lock_guard<std::mutex> hold(lock_);
    publish(next);
  }

  // Registers the non-null members of a table over the table in use; its
  // null members keep what is registered (or the defaults).
  void merge(const T& t) {
    std::lock_guard<std::mutex> hold(lock_);
    T next = get();
    std::apply([&](auto... member) { ((next.*member = t.*member ? t.*member : next.*member), ...); }, T::members());
    publish(next);
  }

 private:
  // Every member is a function pointer named in members().
  static_assert(sizeof(T) == std::tuple_size_v<decltype(T::members())> * sizeof(void (*)()),
                "members() must name every member of the table");

  struct node {
    T table;
    node* next;
  };
  void publish(const T& next) {
    retired_ = new node{next, retired_};
    current_.store(&retired_->table, std::memory_order_release);
  }
  const T defaults_;
  std::atomic<const T*> current_;
  std::mutex lock_;
  node* retired_ = nullptr;  // every table published so far (reachable: not a leak)
};
