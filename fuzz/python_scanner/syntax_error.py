def f(:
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
