#pragma once

namespace hostwin::native {

// COM for the calling thread as a single-threaded apartment. Uninitialise only what we
// initialised: a thread already in another apartment refuses, and must not lose its own.
class ComApartment
{
public:
    ComApartment() = default;
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;
    ~ComApartment() { leave(); }

    bool enter(); // true when this thread is now (or already was) single-threaded
    void leave(); // balances a successful enter(); does nothing otherwise
    bool entered() const { return _entered; }
    long result() const { return _result; }

private:
    bool _entered = false;
    long _result = 0;
};

} // namespace hostwin::native
