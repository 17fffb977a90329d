import os.path, sys as system
from os import path as p


class TestThing(Base, metaclass=Meta):
    @fixture
    def test_sum(self, x=12):
        self.assertEqual(sum([1, 2]), 3)
        assert_that(p.join("a", "b"))

    async def test_wait(self):
        await self.assertions()
        return [y for y in range(10) if y > 2]

    class Inner:
        def test_inner(self):
            lambda: check(key=11)
