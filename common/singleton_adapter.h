// The base of every process-wide manager of the program: T::GetInstance
// makes the object on first use (from any thread) and the at-exit manager
// destroys it, newest first. Construction and destruction are logged with
// the class name, "SingletonAdapter<class T> Constructor" / "... Destructor".
//
//   class PhotoManager : public SingletonAdapter<PhotoManager> {
//    private:
//     friend struct DefaultSingletonTraits<PhotoManager>;
//     PhotoManager();
//   };

#ifndef COMMON_SINGLETON_ADAPTER_H_
#define COMMON_SINGLETON_ADAPTER_H_

#include <string>
#include <typeinfo>

#include "base/singleton.h"

namespace qirvo {
namespace internal {

// "SingletonAdapter<class " + the demangled name of |type| + ">".
std::wstring SingletonClassName(const std::type_info& type);
// The source lines the construction and destruction records carry (fixed
// positions the log viewer shows, not lines of this file).
constexpr int kConstructorRecordLine = 18;
constexpr int kDestructorRecordLine = 19;
// Logs "<class name> <event>" when a log output is enabled; the name is
// made only then.
void LogSingletonEvent(int line,
                       const std::type_info& type,
                       const wchar_t* event);

}  // namespace internal
}  // namespace qirvo

template <typename T>
class SingletonAdapter {
 public:
  static T* GetInstance() { return Singleton<T>::get(); }

  virtual std::wstring GetClassName() const {
    return qirvo::internal::SingletonClassName(typeid(T));
  }

  virtual ~SingletonAdapter() {
    qirvo::internal::LogSingletonEvent(qirvo::internal::kDestructorRecordLine,
                                       typeid(T), L"Destructor");
  }

 protected:
  SingletonAdapter() {
    qirvo::internal::LogSingletonEvent(qirvo::internal::kConstructorRecordLine,
                                       typeid(T), L"Constructor");
  }

 private:
  SingletonAdapter(const SingletonAdapter&) = delete;
  SingletonAdapter& operator=(const SingletonAdapter&) = delete;
};

#endif  // COMMON_SINGLETON_ADAPTER_H_
