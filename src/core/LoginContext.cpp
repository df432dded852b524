/*
 * One function-local instance, built on first use; reset assigns a freshly default-built one over
 * it.
 */
#include "LoginContext.h"

LoginContext &LoginContext::instance()
{
    static LoginContext context;
    return context;
}

void LoginContext::reset()
{
    instance() = LoginContext();
}
