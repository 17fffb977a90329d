def main():
    print("crlf", key=99)

print(b"\xff", "été")
