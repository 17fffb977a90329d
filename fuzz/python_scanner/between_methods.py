class C:
    def a(self):
        x = 1
        # comment
        # comment
        # comment
        # comment
        # comment
        # comment
        # comment
        # comment
    # shallower
    # shallower
    # shallower
    # shallower
    def b(self):
        y = 2
