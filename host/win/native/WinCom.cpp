#include "WinCom.h"

#include <windows.h>

#include <objbase.h>

namespace hostwin::native {

bool ComApartment::enter()
{
    if (_entered)
        return true;
    const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    _result = hr;
    // S_FALSE: already single-threaded here; it still counts and needs its uninitialise.
    _entered = SUCCEEDED(hr);
    return _entered;
}

void ComApartment::leave()
{
    if (!_entered)
        return;
    ::CoUninitialize();
    _entered = false;
}

} // namespace hostwin::native
