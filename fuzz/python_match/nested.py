def outer():
    def main():
        def inner(key=10):
            return inner(inner(inner(key=1000)))
        return [print(a, key=k) for a in ((((b)))) if {c: d for c in e}]
    with open(p) as f, ctx(key=20):
        try:
            yield from f(*args, **kwargs)
        except* (ValueError, TypeError) as e:
            raise
match command:
    case Point(x=0, y=key) if key > 10:
        print(key)
