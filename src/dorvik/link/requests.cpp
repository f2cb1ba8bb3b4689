#include "requests.h"

// Placeholder until the request exchanges land on the link-engine branch.
namespace linkrequest {

QByteArray receiveRequestHeader(int, int)
{
    return QByteArray(60, '\xff');
}

RequestResult RequestSend(SerialPort &, Clock &, Prompt &, const QByteArray &, const std::atomic_bool &)
{
    return RequestResult::NoAnswer;
}

RequestResult RequestReceive(SerialPort &, Clock &, Prompt &, int, int, const QString &, const std::atomic_bool &)
{
    return RequestResult::NoAnswer;
}

} // namespace linkrequest
