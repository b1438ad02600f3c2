// Run-time class queries on the compiler's type information, as the
// platform's macros: class_name(object) is the (compiler's) name of the
// object's class, cast_as(object, Class) a checked cast (NULL when it is
// not one), is_kind_of(object, Class) and is_instance_of(object, Class)
// whether it is one, or exactly one.
#ifndef _CLASS_INFO_H
#define _CLASS_INFO_H

#include <typeinfo>

#define class_name(object) ((typeid(*(object))).name())
#define cast_as(object, class) (dynamic_cast<class*>(object))
#define is_kind_of(object, class) (cast_as(object, class) != NULL)
#define is_instance_of(object, class) (typeid(*(object)) == typeid(class))

#endif  // _CLASS_INFO_H
