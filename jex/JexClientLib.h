// JexClientLib: the whole public interface in one include.
#ifndef JEX_JEXCLIENTLIB_H
#define JEX_JEXCLIENTLIB_H

#include "jex/Version.h"
#include "jex/dom/DOM.h"
#include "jex/proxy/BrokerProxy.h"
#include "jex/records/BatchRecords.h"
#include "jex/records/ConnectionRecords.h"
#include "jex/records/Identifiers.h"
#include "jex/records/JexOutVector.h"
#include "jex/records/JobRecords.h"
#include "jex/records/MessageBodies.h"
#include "jex/records/MessagingRecords.h"
#include "jex/records/ParameterConstraints.h"
#include "jex/records/ParameterModel.h"
#include "jex/records/ParameterType.h"
#include "jex/records/ServiceRecords.h"
#include "jex/soap/Fault.h"
#include "jex/soap/JexCallTypes.h"
#include "jex/soap/MalformedURLException.h"
#include "jex/soap/SOAP_Message.h"
#include "jex/soap/SoapExceptions.h"
#include "jex/value/BaseConstruct.h"
#include "jex/value/JexDate.h"
#include "jex/value/JexList.h"
#include "jex/value/JexResult.h"
#include "jex/value/JexScalars.h"
#include "jex/value/JexString.h"

#endif
