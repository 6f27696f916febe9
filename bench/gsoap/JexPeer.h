// soapcpp2 input of the benchmarks' gSOAP peer (not a C++ header: CMake runs
// soapcpp2 on it at build time and compiles what it generates).
//
// The records a JexClientLib call decodes or encodes, described as a user of
// gSOAP would describe them for the same data: a ListJobsInfo reply holding
// an array of JobInfo records, and a SubmitJob request holding a JobInfo and
// a parameter list. The members and their order are those of our records
// (jex/records/JobRecords.h, jex/records/ParameterModel.h); numbers and
// flags are typed values, dates plain strings (their text is not an
// xsd:dateTime), the job name and the text parameter values
// xsd:base64Binary (gSOAP decodes them to bytes on input and encodes them on
// output, as our records do). Document/literal, SOAP 1.1.

//gsoap ns service name:       jexpeer
//gsoap ns service namespace:  urn:schemas-zarq-com:jexbroker
//gsoap ns service style:      document
//gsoap ns service encoding:   literal
//gsoap ns schema namespace:   urn:schemas-zarq-com:jexbroker
//gsoap ns schema form:        unqualified

#import "stlvector.h"

class xsd__base64Binary
{ public:
  unsigned char *__ptr;
  int            __size;
};

class ns__ID
{ public:
  std::string iID 1;
};

class ns__JobStatus
{ public:
  double      iPercentDone 1;
  int         iMillisecondsLeft 1;
  int         iItemsDone 1;
  int         iTotalItems 1;
  std::string iStatusName 1;
  std::string iStatusDetail 1;
};

class ns__JobError
{ public:
  std::string iDescription 1;
  int         iSeverity 1;
};

class ns__NotifyInfo
{ public:
  std::string iAddress 1;
  int         iPort 1;
  int         iType 1;
  bool        iNotifyErrors 1;
  bool        iNotifyComplete 1;
};

class ns__JobInfo
{ public:
  ns__ID            iID 1;
  ns__ID            iBatchID 1;
  std::string       iService 1;
  int               iPriority 1;
  int               iState 1;
  std::string       iProvider 1;
  std::string       iPreferredProvider 1;
  std::string       iConsumer 1;
  std::string       iUser 1;
  xsd__base64Binary iName 1;
  bool              iIgnoreResults 1;
  std::string       iStartTime 1;
  std::string       iSubmitTime 1;
  std::string       iStateTime 1;
  std::string       iCompleteTime 1;
  ns__JobStatus     iStatus 1;
  ns__JobError      iErr 1;
  ns__NotifyInfo    iNotify 1;
};

// The body element of a ListJobsInfo reply: N job records side by side.
class ns__ListJobsInfoResponse
{ public:
  std::vector<ns__JobInfo> JobInfo 0;
};

class ns__ParameterType
{ public:
  std::string iType 1;
  std::string iPrimitiveType 1;
};

class ns__ParameterConstraints
{ public:
  std::vector<std::string> iList 0;
};

class ns__Parameter
{ public:
  std::string              iName 1;
  xsd__base64Binary        iValue 1;
  ns__ParameterType        iType 1;
  ns__ParameterConstraints iConstraints 1;
  std::string              iUIName 1;
  std::string              iUIDescription 1;
  bool                     iRequired 1;
  bool                     iCanBeArray 1;
};

class ns__JobParameterList
{ public:
  std::vector<ns__Parameter> iList 0;
  ns__ID                     iJobID 1;
};

// The body element of a SubmitJob request.
class ns__SubmitJobRequest
{ public:
  std::string          connectionID 1;
  std::string          serviceName 1;
  ns__JobInfo          jobInfo 1;
  ns__JobParameterList parameterList 1;
};
