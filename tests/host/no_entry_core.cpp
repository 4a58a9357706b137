// A library that is not core: it lacks the entry point.

extern "C" int kelvane_something_else()
{
    return 0;
}
