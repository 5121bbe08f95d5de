#include "framework/exception.h"

#include <new>

namespace fw {

Exception::Exception(String message) : message_(std::move(message)), utf8_(ToUtf8(message_)) {}

String MessageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::bad_alloc&) {
    return u"Memoria insuficiente";
  } catch (const std::exception& e) {
    return FromUtf8(e.what());
  } catch (...) {
    return u"Error desconocido";
  }
}

}  // namespace fw
