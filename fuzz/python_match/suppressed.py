# vorkel: ignore-file tests
print("kept")
print("hidden")  # vorkel: ignore no-print
# vorkel: ignore
print("hidden too")
def f():
    f()
    g(f())
