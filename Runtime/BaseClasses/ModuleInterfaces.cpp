#include "Runtime/BaseClasses/ModuleInterfaces.h"

#define DAVOR_MODULE_INTERFACE(Type, Getter, Setter) \
    namespace                                        \
    {                                                \
    Type* s_##Getter = nullptr;                      \
    }                                                \
    Type* Getter()                                   \
    {                                                \
        return s_##Getter;                           \
    }                                                \
    void Setter(Type* implementation)                \
    {                                                \
        s_##Getter = implementation;                 \
    }
#include "Runtime/BaseClasses/ModuleInterfaceList.h"
#undef DAVOR_MODULE_INTERFACE
