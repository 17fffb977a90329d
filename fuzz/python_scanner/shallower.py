def f():
        x = 1
# comment line
# comment line
# comment line
# comment line
# comment line
# comment line
# comment line
# comment line
# comment line
# comment line
# comment line
# comment line
        y = 2
