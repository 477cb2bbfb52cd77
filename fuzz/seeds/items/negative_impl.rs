impl !Send for NotSend {}
